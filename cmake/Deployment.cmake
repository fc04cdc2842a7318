# Deployment settings: fixed at build time, compiled into kavisto/deployment_settings.h.
# Point every address at this machine when running here.
set(KV_CLOUD_API_KEY "" CACHE STRING "Cloud options: API key (empty for the embedded store)")
set(KV_CLOUD_APP_ID "1:000000000000:desktop:kavisto" CACHE STRING "Cloud options: application id")
set(KV_CLOUD_MESSAGING_SENDER_ID "000000000000" CACHE STRING "Cloud options: project number")
set(KV_CLOUD_PROJECT_ID "kavisto-local" CACHE STRING "Cloud options: project id (names the embedded data root)")
set(KV_CLOUD_STORAGE_BUCKET "kavisto-local.appspot.com" CACHE STRING "Cloud options: storage bucket")
set(KV_CLOUD_IOS_BUNDLE_ID "com.kavisto.app" CACHE STRING "Cloud options: bundle id")

set(KV_SHARE_LINK_BASE_URL "http://127.0.0.1:5173" CACHE STRING "Web application base for customer links")
set(KV_PORTFOLIO_LINK_BASE_URL "http://127.0.0.1:5174" CACHE STRING "Base for portfolio links")
set(KV_LEGACY_SHARE_DOMAIN "127.0.0.1:5172" CACHE STRING "Former share domain")
set(KV_FACE_RECOGNITION_ENDPOINT "http://127.0.0.1:8000/v1/face-recognition/" CACHE STRING "Face recognition service")
set(KV_PLACEHOLDER_IMAGE_SERVICE_URL "http://127.0.0.1:8090/placeholder" CACHE STRING "Placeholder pictures for new projects")
set(KV_DEFAULT_AVATAR_URL "http://127.0.0.1:8090/avatar.png" CACHE STRING "Default avatar picture")
set(KV_PRIVACY_POLICY_URL "http://127.0.0.1:5173/privacy-policy" CACHE STRING "Privacy-policy page")

set(KV_STORAGE_PORT "47615" CACHE STRING "Loopback port of the file download server")
set(KV_REACHABILITY_PROBE_TARGETS "" CACHE STRING
    "Semicolon-separated host:port pairs ([v6 address]:port) the reachability probe connects to; empty: the embedded storage server, 127.0.0.1:<KV_STORAGE_PORT>")

# With the embedded cloud, being online means reaching that cloud.
if(KV_REACHABILITY_PROBE_TARGETS STREQUAL "")
  set(KV_PROBE_TARGETS "127.0.0.1:${KV_STORAGE_PORT}")
else()
  set(KV_PROBE_TARGETS "${KV_REACHABILITY_PROBE_TARGETS}")
endif()
string(REPLACE ";" "\", \"" KV_PROBE_TARGETS_INIT "${KV_PROBE_TARGETS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/kavisto/deployment_settings.h @ONLY)
add_library(kv_deployment INTERFACE)
target_include_directories(kv_deployment INTERFACE ${CMAKE_BINARY_DIR}/generated)
