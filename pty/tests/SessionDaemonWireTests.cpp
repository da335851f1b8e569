/*
 * Compiles the wire header in a test program with one empty test.
 */
#include <gtest/gtest.h>
#include "SessionDaemonWire.h"
TEST(SessionDaemonWire, Placeholder) {}
