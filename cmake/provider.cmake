# What a VPN provider sets for its own build: here, or with -D when configuring. The programs read the values from
# common/provider.h. The defaults are reserved names that lead nowhere.

set(VELQUIN_API_HOSTS "api1.morvane.example;api2.morvane.example;api3.morvane.example"
    CACHE STRING "The three hosts of the account service, tried in turn")
set(VELQUIN_CRASH_REPORT_HOST "crash.morvane.example"
    CACHE STRING "The host that receives crash dumps")
set(VELQUIN_CRASH_REPORT_CONSTANT "0123456789abcdef"
    CACHE STRING "The 16 characters that precede a dump in its check value; the receiver must use the same")
set(VELQUIN_UPDATE_FEED_URL "https://updates.morvane.example/appcast.xml"
    CACHE STRING "The update feed")
set(VELQUIN_UPDATE_PUBLIC_KEY_FILE ""
    CACHE FILEPATH "A PEM file with the public DSA key that signs updates; without one no update is fetched")
set(VELQUIN_SUPPORT_ADDRESS "support@morvane.example"
    CACHE STRING "The e-mail address of the provider's support")
set(VELQUIN_PUBLIC_IPV4_URL "https://ipv4.morvane.example/"
    CACHE STRING "A page that answers with the caller's IPv4 address")
set(VELQUIN_PUBLIC_IPV6_URL "https://ipv6.morvane.example/"
    CACHE STRING "A page that answers with the caller's IPv6 address")

block()
    list(LENGTH VELQUIN_API_HOSTS host_count)
    if(NOT host_count EQUAL 3)
        message(FATAL_ERROR "VELQUIN_API_HOSTS must name three hosts; one may be named more than once.")
    endif()
    string(LENGTH "${VELQUIN_CRASH_REPORT_CONSTANT}" constant_length)
    if(NOT constant_length EQUAL 16)
        message(FATAL_ERROR "VELQUIN_CRASH_REPORT_CONSTANT must have 16 characters.")
    endif()
    if(NOT VELQUIN_UPDATE_FEED_URL MATCHES "^(https://.+)?$")
        message(FATAL_ERROR "VELQUIN_UPDATE_FEED_URL must be an https:// URL, or empty.")
    endif()

    list(JOIN VELQUIN_API_HOSTS "\", \"" api_hosts)
    if(VELQUIN_UPDATE_PUBLIC_KEY_FILE)
        file(READ ${VELQUIN_UPDATE_PUBLIC_KEY_FILE} update_public_key)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELQUIN_UPDATE_PUBLIC_KEY_FILE})
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/common/provider.h.in ${PROJECT_BINARY_DIR}/generated/common/provider.h @ONLY)
endblock()
