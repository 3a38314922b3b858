// The sentences of the stand-in resource library that the string look-up
// tests load (TestStringTable.cpp). It has no string for id 2.
#pragma once

// Ids of the library's own table (1 to 7), translated.
constexpr unsigned int kTestSwappedId = 1;
constexpr char kTestSwappedText[] = "Test model: '%2' stands for '%1'";
// Sentences for ids 5, 6 and 7 (the library's own sentences take two text
// inserts): one naming a third insert, one reading the first as a number,
// and one with only widths and precisions of its own.
constexpr unsigned int kTestThirdInsertId = 5;
constexpr char kTestThirdInsertText[] = "%3!s! and %1";
constexpr unsigned int kTestNumberInsertId = 6;
constexpr char kTestNumberInsertText[] = "%1!d!";
constexpr unsigned int kTestWidthsId = 7;
constexpr char kTestWidthsText[] = "[%2!-8s!|%1!.3s!]";

// Ids of the host's own, which the library's table does not have.
constexpr unsigned int kTestCountId = 1003;
constexpr char kTestCountText[] = "%1 has %2!d! pieces%0 and nothing more";
constexpr unsigned int kTestSkippedInsertId = 1004;
constexpr char kTestSkippedInsertText[] = "%3!lld!|%1";
