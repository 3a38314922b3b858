// The sentences of the stand-in resource library that the string look-up
// tests load (TestStringTable.cpp). It has no string for id 2.
#pragma once

constexpr unsigned int kTestSwappedId = 1;
constexpr char kTestSwappedText[] = "Test model: '%2' stands for '%1'";
constexpr unsigned int kTestCountId = 3;
constexpr char kTestCountText[] = "%1 has %2!d! pieces%0 and nothing more";
constexpr unsigned int kTestSkippedInsertId = 4;
constexpr char kTestSkippedInsertText[] = "%3!lld!|%1";
