// The file names of the programs that are installed beside this one and that the helper client starts or names.
#pragma once

inline constexpr wchar_t kHelperProgram[] = L"lumrelhelper.exe";
inline constexpr wchar_t kTunshimProgram[] = L"com.zembric.tunshim.exe";
inline constexpr wchar_t kDrovelProgram[] = L"com.zembric.drovel.exe";
inline constexpr wchar_t kXrayProgram[] = L"com.zembric.xray.exe";
inline constexpr wchar_t kHaltmereProgram[] = L"com.zembric.haltmere.exe";
