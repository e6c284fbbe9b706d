#include <gtest/gtest.h>

#include "proxy/config/data_table.h"

namespace drovel {
namespace {

class AccessTables : public testing::Test {
protected:
    void attach(std::initializer_list<std::string_view> lines) {
        data_table& table = tables_.create("table", TableKind::acl);
        for (const std::string_view line : lines) ASSERT_TRUE(tables_.append(table, line)) << line;
        attached_.push_back(&table);
    }

    std::string_view rule_for(std::string_view name, Transport transport = Transport::tcp,
                              const char* address = nullptr) {
        const AddressList addresses = address ? AddressList{{*IpAddress::parse(address)}} : AddressList{};
        const AclHit hit = acl_lookup(attached_, name, addresses, transport);
        return hit.entry ? hit.entry->text : "";
    }

    DataTables tables_;
    std::vector<const data_table*> attached_;
};

TEST_F(AccessTables, MatchNamesByDomainOrPattern) {
    attach({"w:b.c", "d:^ads\\.", "b:.dotted", "budp:udp.only", "b:any", "b:anydesk.com"});
    for (const auto& [name, rule] :
         std::initializer_list<std::pair<std::string, std::string_view>>{{"b.c", "w:b.c"},
                                                                         {"A.B.C", "w:b.c"},
                                                                         {"ab.c", ""},
                                                                         {"ads.x", "d:^ads\\."},
                                                                         {"ADS.x", ""},
                                                                         {"a.dotted", ""},
                                                                         {"udp.only", ""},
                                                                         {"any", ""},
                                                                         {"anydesk.com", "b:anydesk.com"},
                                                                         {std::string(252, 'a') + ".b.c", ""}}) {
        EXPECT_EQ(rule_for(name), rule) << name;
    }
    EXPECT_EQ(rule_for("udp.only", Transport::udp), "budp:udp.only");
    EXPECT_EQ(rule_for("udp.only", Transport::any), "budp:udp.only");
}

TEST_F(AccessTables, LetTheFirstEntryWinHoweverItIsIndexed) {
    attach({"b:10.0.0.0/8", "d:10.1.0.0/16", "w:(one)", "b:^one\\.two\\.c$", "d:two.c", "w:^x\\.two", "b:0.0.0.0/0"});
    attach({"d:three.two.c", "d:late.c", "d:10.1.2.3"});
    EXPECT_EQ(rule_for("one.two.c"), "w:(one)");
    EXPECT_EQ(rule_for("x.two.c"), "d:two.c");
    EXPECT_EQ(rule_for("three.two.c"), "d:two.c");
    EXPECT_EQ(rule_for("10.1.2.3"), "b:10.0.0.0/8");
    EXPECT_EQ(rule_for("late.c", Transport::tcp, "10.1.2.3"), "d:late.c");  // names come before addresses
    EXPECT_EQ(rule_for("other.c", Transport::tcp, "11.0.0.1"), "b:0.0.0.0/0");
    EXPECT_EQ(rule_for("other.c", Transport::tcp, "::a00:1"), "");
}

TEST_F(AccessTables, FindPatternsWhoseEndsOnlyLookLiteral) {
    for (const auto& [line, name] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"d:^ab?", "ac"},
             {"d:^ab{0}c", "ac"},
             {"d:^left|right$", "a.right.no.left.right"},
             {"d:(?i)^case$", "CASE"},
             {"d:\\x41$", "A"},
             {"d:^a.c$", "abc"},
             {"d:[x$]", "x1"},
             {"d:cost\\$", "cost$1"},
             {"d:^a(b$)?", "ab"},
             {"d:(a|b)c$", "bc"},
             {"d:[(]x|y$", "(x1"},
             {"d:^\\d+\\.com$", "12.com"},
             {"d:^UPPER$", "UPPER"}}) {
        attached_.clear();
        attach({line});
        EXPECT_EQ(rule_for(name), line);
    }
}

}  // namespace
}  // namespace drovel
