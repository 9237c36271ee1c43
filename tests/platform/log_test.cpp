/*
 * Checks that a logger drops, and does not queue, what it is given while switched off, both for
 * the recording logger and for the one writing to stderr.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

namespace gr {
namespace {

TEST(Logger, DropsLinesWhileSwitchedOff) {
    RecordingLogger logger;
    EXPECT_TRUE(logger.enabled());
    logger.log("first");
    logger.setEnabled(false);
    logger.log("dropped");
    logger.setEnabled(true);
    logger.log("second line");
    ASSERT_EQ(logger.lines().size(), 2u);
    EXPECT_TRUE(logger.has("first"));
    // has() compares whole lines and contains() searches within them, so "second" is found in
    // "second line" only by the latter.
    EXPECT_FALSE(logger.has("second"));
    EXPECT_TRUE(logger.contains("second"));
    EXPECT_FALSE(logger.contains("dropped"));
}

TEST(Logger, StderrLoggerWritesWholeLines) {
    StderrLogger logger;
    ::testing::internal::CaptureStderr();
    logger.log("one");
    logger.setEnabled(false);
    logger.log("two");
    logger.setEnabled(true);
    logger.log("three");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "one\nthree\n");
}

}  // namespace
}  // namespace gr
