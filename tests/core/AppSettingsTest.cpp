/*
 * Checks that the default output folder is Caselume inside the given Pictures folder, without
 * doubling a trailing slash.
 */
#include "core/AppSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultOutputFolder, IsCaselumeInThePicturesFolder) {
    EXPECT_EQ(defaultOutputFolder(QStringLiteral("/home/ann/Pictures")), QStringLiteral("/home/ann/Pictures/Caselume"));
    EXPECT_EQ(defaultOutputFolder(QStringLiteral("/home/ann/Bilder/")), QStringLiteral("/home/ann/Bilder/Caselume"));
}

} // namespace
