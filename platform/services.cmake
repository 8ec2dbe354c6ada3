# The audio device service (ALSA and the built-in virtual devices) and the timer service.
find_package(ALSA REQUIRED)

add_library(varnel_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/alsa_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alsa_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alsa_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alsa_pcm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_wake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/realtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_wait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_cable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_faults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_output.cpp
)
target_link_libraries(varnel_services PUBLIC varnel_platform Threads::Threads ALSA::ALSA)
