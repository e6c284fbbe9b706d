# The third-party libraries as lib::NAME: cross-built ones for Windows (see dependencies.toml), Debian's natively.

function(velquin_third_party name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "WINDOWS;NATIVE;WINDOWS_DEFINES")
    add_library(lib::${name} INTERFACE IMPORTED GLOBAL)
    if(WIN32)
        target_include_directories(lib::${name} INTERFACE ${VELQUIN_DEPENDENCIES}/include)
        target_link_directories(lib::${name} INTERFACE ${VELQUIN_DEPENDENCIES}/lib)
        target_link_libraries(lib::${name} INTERFACE ${ARG_WINDOWS})
        target_compile_definitions(lib::${name} INTERFACE ${ARG_WINDOWS_DEFINES})
    else()
        target_link_libraries(lib::${name} INTERFACE ${ARG_NATIVE})
    endif()
endfunction()

set(VELQUIN_DEPENDENCIES ${PROJECT_SOURCE_DIR}/build/dependencies CACHE PATH "The cross-built libraries")
if(WIN32 AND NOT EXISTS ${VELQUIN_DEPENDENCIES}/include)
    message(FATAL_ERROR "The libraries for Windows are not built yet: run ./dev build once.")
endif()

velquin_third_party(zlib NATIVE z WINDOWS z)
velquin_third_party(openssl NATIVE ssl crypto WINDOWS ssl crypto ws2_32 crypt32 bcrypt)
velquin_third_party(sodium NATIVE sodium WINDOWS sodium WINDOWS_DEFINES SODIUM_STATIC)
velquin_third_party(pcre2 NATIVE pcre2-8 WINDOWS pcre2-8 WINDOWS_DEFINES PCRE2_STATIC)
velquin_third_party(cares NATIVE cares WINDOWS cares ws2_32 iphlpapi WINDOWS_DEFINES CARES_STATICLIB)
velquin_third_party(event
    NATIVE event_openssl event_extra event_core lib::openssl
    WINDOWS event_openssl event_extra event_core lib::openssl iphlpapi)
# Plain names, because CMake keeps only those behind curl when a program also links OpenSSL by itself.
velquin_third_party(curl
    WINDOWS curl cares ssl crypto z ws2_32 iphlpapi crypt32 bcrypt
    WINDOWS_DEFINES CURL_STATICLIB)
target_compile_definitions(lib::pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)

# The cross compiler must not see /usr/include, so the header-only JSON library gets a folder of its own.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/json)
file(CREATE_LINK /usr/include/nlohmann ${PROJECT_BINARY_DIR}/json/nlohmann SYMBOLIC)
add_library(lib::json INTERFACE IMPORTED GLOBAL)
target_include_directories(lib::json INTERFACE ${PROJECT_BINARY_DIR}/json)
