#!/bin/sh
# Runs a test program on its own virtual X server with Mesa's software renderer, so the view's
# OpenGL tests run on a machine without a display. Concurrent runs start their search for a
# free server number at random places.
export LIBGL_ALWAYS_SOFTWARE=1
# In sanitizer builds the leak checker's stop-the-world pass can crash at exit while Mesa's
# software renderer threads wind down; memory errors are still caught, leaks are checked by the
# tests that draw nothing.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QT_QPA_PLATFORM=xcb
number=$(( $(od -An -N2 -tu2 /dev/urandom) % 4000 + 200 ))
exec xvfb-run -a -n "$number" -s "-screen 0 1600x1200x24 -nolisten tcp" "$@"
