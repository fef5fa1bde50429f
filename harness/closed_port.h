// Where fetches go when nothing is to answer them: a loopback port where
// nothing listens, so that no test or benchmark reaches the real service.
#pragma once

inline constexpr char kClosedPort[] = "http://127.0.0.1:9";
