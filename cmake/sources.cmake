# Every source file of the program, one a line, by folder: a new file is
# added to its folder's list (tests/check_listed.cmake fails on one named
# nowhere). VACANT_SOURCES are every host's, VACANT_VIEW_SOURCES those of
# the hosts that see DOS paths through a view of their own files (POSIX and
# Windows), VACANT_HOST_SOURCES the host folder of the system built for.
set(VACANT_SOURCES
    src/dosfile/dos_file.cc

    src/driver/run_sequence.cc

    src/farstore/sort.cc
    src/farstore/store.cc

    src/output/writer.cc

    src/platform/cp437.cc
    src/platform/dos_errors.cc
    src/platform/dos_path.cc
    src/platform/far_pool.cc
    src/platform/host_base.cc
    src/platform/screen.cc
    src/platform/text_channel.cc
    src/platform/windowed_files.cc

    src/run/error_screens.cc
    src/run/screen_display.cc
    src/run/store_reservation.cc

    src/wildcat/data_files.cc
    src/wildcat/scan.cc)
set(VACANT_VIEW_SOURCES
    src/platform/dos_view.cc
    src/platform/dosbox_conf.cc
    src/platform/drive_map.cc
    src/platform/host_files.cc
    src/platform/terminal_painter.cc)
set(VACANT_TEST_SUPPORT_SOURCES
    src/platform/fake/fake_platform.cc
    src/wildcat/board_writer.cc)
# One host folder per operating system behind the platform interface, the
# build choosing it.
if(WIN32)
  set(VACANT_HOST_SOURCES
      src/platform/windows/host_clock.cc
      src/platform/windows/host_console.cc
      src/platform/windows/host_errors.cc
      src/platform/windows/host_files.cc
      src/platform/windows/host_paths.cc
      src/platform/windows/host_platform.cc
      src/platform/windows/host_signals.cc
      src/platform/windows/host_text.cc
      src/platform/windows/host_text_channel.cc)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Generic")
  # cmake/dos-i486.cmake, built from dos/.
  set(VACANT_HOST_SOURCES
      src/platform/dos/host_clock.cc
      src/platform/dos/host_console.cc
      src/platform/dos/host_errors.cc
      src/platform/dos/host_files.cc
      src/platform/dos/host_platform.cc
      src/platform/dos/host_text_channel.cc)
else()
  set(VACANT_HOST_SOURCES
      src/platform/posix/host_clock.cc
      src/platform/posix/host_console.cc
      src/platform/posix/host_errors.cc
      src/platform/posix/host_files.cc
      src/platform/posix/host_paths.cc
      src/platform/posix/host_platform.cc
      src/platform/posix/host_signals.cc
      src/platform/posix/host_text_channel.cc)
endif()
