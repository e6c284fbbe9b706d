#include "common/bypass/idna.h"

#include <gtest/gtest.h>

namespace {

TEST(Idna, ConvertsNamesBothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"bücher.example.", "xn--bcher-kva.example."},
        {"他们为什么不说中文.cn", "xn--ihqwcrb4cv8a8dqg056pqjye.cn"},
        {"почемужеонинеговорятпорусски", "xn--b1abfaaepdrnnbgefbadotcwatmq2g4l"},
        {"3年B組金八先生", "xn--3B-ww4c5e180e575a65lsy2b"},
        {"💩.la", "xn--ls8h.la"},
        {"plain.example", "plain.example"},
    };
    for (const auto& [unicode, ascii] : cases) {
        EXPECT_EQ(idna_to_ascii(unicode, 255), ascii);
        EXPECT_EQ(idna_to_unicode(ascii, 255), unicode);
    }
}

TEST(Idna, RefusesMalformedAndOverlongNames) {
    for (const char* name : {"", ".", "a..b", "\xC3.example"}) EXPECT_FALSE(idna_to_ascii(name, 255)) << name;
    EXPECT_FALSE(idna_to_ascii("ü", 6));
    EXPECT_FALSE(idna_to_unicode("xn--tda", 1));
}

TEST(Idna, KeepsLabelsThatAreMalformedOrWouldDeceive) {
    const std::string hidden_space = idna_to_ascii("a\u200Bb", 255).value();
    for (const char* label : {"", "xn--", "xn--abc-", "xn--a", "xn--99999999999999999999", hidden_space.c_str()}) {
        EXPECT_EQ(idna_to_unicode(label, 255), label);
    }
}

}  // namespace
