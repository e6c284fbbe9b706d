// Folders that a unit test may fill. Windows only.
#pragma once

#include <string>

namespace test {

// A new, empty folder that is deleted with its contents.
class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L'\\' + name; }

private:
    std::wstring path_;
};

// While it lives the application-data, logs, config and trace folders are the test's, and none of them exists at
// first. Real application data is moved aside meanwhile.
class TemporaryDataFolders {
public:
    TemporaryDataFolders();
    ~TemporaryDataFolders();

private:
    TemporaryFolder temp_folder_;
    std::wstring real_temp_folder_;
};

// Whole files as narrow text; a missing file reads as empty, and a failed write fails the test.
std::string read_text(const std::wstring& path);
void write_text(const std::wstring& path, const std::string& text);
void append_text(const std::wstring& path, const std::string& text);

}  // namespace test
