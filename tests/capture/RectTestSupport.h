#pragma once
// Printing and near-comparison of geometry values in the capture tests.
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Found by gtest through argument-dependent lookup: Rect lives in the global namespace.
inline void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline std::string describe(const Rect& r) {
    return ::testing::PrintToString(r);
}

inline void expectNear(const Rect& actual, const Rect& expected, const std::string& name,
                       double tolerance = 0.01) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name << ": " << describe(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name << ": " << describe(actual);
    EXPECT_NEAR(actual.width, expected.width, tolerance) << name << ": " << describe(actual);
    EXPECT_NEAR(actual.height, expected.height, tolerance) << name << ": " << describe(actual);
}
