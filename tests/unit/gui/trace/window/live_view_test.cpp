#include <gtest/gtest.h>

#include "gui/trace/window/line_kinds.h"
#include "gui/trace/window/trace_tail.h"

namespace {

using Lines = std::vector<std::string>;

TraceTail::Update follow(TraceTail& tail, const std::string& file) {
    return tail.advance(file.size(), [&](uint64_t offset, size_t count) { return file.substr(offset, count); });
}

TEST(TraceTail, HandsOutWholeLinesAndStartsOverWhenTheFileShrinks) {
    TraceTail tail;
    EXPECT_EQ(follow(tail, "one\r\ntw").lines, Lines{"one"});
    EXPECT_EQ(follow(tail, "one\r\ntwo\n\nthr").lines, (Lines{"two", ""}));

    const TraceTail::Update update = follow(tail, "new\n");
    EXPECT_TRUE(update.starts_over);
    EXPECT_EQ(update.lines, Lines{"new"});
}

TEST(TraceTail, SkipsTheCutLineOfALongFileEvenAfterAFailedRead) {
    const std::string file = "first\n" + std::string(TraceTail::kLongestBacklog, 'x') + "\nlast\n";
    TraceTail tail;
    EXPECT_FALSE(tail.advance(file.size(), [](uint64_t, size_t) { return std::nullopt; }).skipped_start);

    const TraceTail::Update update = follow(tail, file);
    EXPECT_TRUE(update.skipped_start);
    EXPECT_EQ(update.lines, Lines{"last"});
}

TEST(LineKinds, OfTheTrace) {
    EXPECT_EQ(classify_trace_line("12:00:01.250 ! stall"), TraceLineKind::alert);
    for (const char* line : {"12:00:01.250 # note", "# legend", "=== started", "    hop"})
        EXPECT_EQ(classify_trace_line(line), TraceLineKind::quiet) << line;
    for (const char* line : {"12:00:01.250 gw=1", " ! no clock", "12:00 !", ""})
        EXPECT_EQ(classify_trace_line(line), TraceLineKind::plain) << line;
}

TEST(LineKinds, OfTheAnalysis) {
    for (const char* line : {"    Likeliest cause: the router", "No fault found"})
        EXPECT_EQ(classify_analysis_line(line), AnalysisLineKind::verdict) << line;
    for (const char* line : {"Part 2", "Analysis of the trace", "  Findings:"})
        EXPECT_EQ(classify_analysis_line(line), AnalysisLineKind::heading) << line;
    for (const char* line : {"Part of it", "Part ", " Analysis of"})
        EXPECT_EQ(classify_analysis_line(line), AnalysisLineKind::plain) << line;
}

}  // namespace
