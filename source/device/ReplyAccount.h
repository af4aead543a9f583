#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

/** The console link's account of its replies: which were taken, which came unasked (slips), which
    a wait gave up on and may still come (owed), and how long the console takes to answer, which
    sets how long the line must stay quiet before a reply is trusted.

    Replies carry nothing that names the frame they answer: a reply that came twice, late, or after a
    stray report can be taken for the answer to another frame, and nothing tells at that moment.
    What does tell comes after: a report nobody asked for, a wait that ran out, an exchange asked
    again. Each such sign is a slip.

    The counts of slips and replies taken may be read on any thread; the rest is kept under the
    device lock. */
class ReplyAccount
{
public:
    using Clock = std::chrono::steady_clock;

    /** How long one wait for a report lasts before the console counts as not answering it. */
    static constexpr int replyWaitMs = 4999;

    /** Slips seen since the account was opened. Any thread. */
    std::uint64_t getSlips() const noexcept { return slips.load(); }

    /** Reports taken as answers since the account was opened: a caller watching a long queue
        tells a slow console (still answering) from one that has gone quiet. Any thread. */
    std::uint64_t getRepliesTaken() const noexcept { return repliesTaken.load(); }

    void noteReplyTaken() noexcept { ++repliesTaken; }

    /** Reports that nobody asked for: each is a slip, and may be a late reply looked for. */
    void noteSurplus (int count) noexcept;

    /** A wait ran out while the line stayed usable: its reply may still come, and would then be
        taken for another frame's. It is looked for after each reply for a while. */
    void noteReplyMissing() noexcept;

    /** Whether a reply of a wait that ran out may still come now. Once none may, none is looked for
        again until the next wait runs out. */
    bool isReplyOwed() noexcept;

    /** A clean reply's time, from its frame to its arrival. */
    void noteReplyTime (Clock::duration time) noexcept;

    /** How long the line must stay quiet after a slip: longer than the console's recent reply
        times, within bounds. */
    std::chrono::milliseconds getQuietTime() const noexcept;

    /** Whether a slip was seen since the last call: a read of that time may hold another frame's
        answer. */
    bool slippedSinceLastAsked() noexcept;

    /** The reads spoiled by the first upTo slips were all made again cleanly: the next call of
        slippedSinceLastAsked no longer counts those slips. */
    void settleSlips (std::uint64_t upTo) noexcept;

    /** A new connection: its replies owe nothing to the last one's, nor its times. */
    void forgetLine() noexcept;

private:
    std::atomic<std::uint64_t> slips { 0 };
    std::atomic<std::uint64_t> repliesTaken { 0 };

    std::array<Clock::duration, 16> replyTimes {};
    std::size_t nextReplyTime = 0;
    int owedReplies = 0;
    Clock::time_point owedUntil {};
    std::uint64_t slipsWhenLastAsked = 0;
};
