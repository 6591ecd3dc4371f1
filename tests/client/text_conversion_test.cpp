// A program's UTF-8 texts reach the driver in code page 850 and come back.
#include <gtest/gtest.h>

#include "client/kvis_text.h"

namespace {

struct TextCase {
    const char* utf8;
    const char* codePage;
};

TEST(TextConversion, ToTheCodePageAndBack) {
    const TextCase cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"K\xC3\xA4se", "K\x84se"},          // ä is 0x84
        {"\xC3\x89t\xC3\xA9", "\x90t\x82"},  // É and é
        {"1\xC2\xBD", "1\xAB"},              // ½
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kvis::toCodePage(c.utf8), c.codePage) << c.utf8;
        EXPECT_EQ(kvis::fromCodePage(c.codePage), c.utf8) << c.utf8;
    }
}

TEST(TextConversion, WhatTheCodePageLacksBecomesAQuestionMark) {
    EXPECT_EQ(kvis::toCodePage("\xE2\x82\xAC 5"), "? 5");  // the euro sign
    EXPECT_EQ(kvis::toCodePage("a\xFFz"), "a?z");          // not UTF-8 at all
}

}  // namespace
