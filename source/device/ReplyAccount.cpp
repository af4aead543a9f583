#include "device/ReplyAccount.h"

#include <algorithm>

namespace
{
// The wait for a quiet line lasts longer than the console's recent reply times, but at least long
// enough for a busy machine to hand over a report already sent, and never longer than a reply wait.
constexpr auto quietFloor = std::chrono::milliseconds (10);
constexpr auto quietCeiling = std::chrono::milliseconds (ReplyAccount::replyWaitMs);

// Replies of waits that ran out may still come, each at any time; at most this many are looked for
// at once, each for at most a reply wait after its own wait gave up.
constexpr int maxOwedReplies = 3;
constexpr auto owedReplyWindow = std::chrono::milliseconds (ReplyAccount::replyWaitMs);
}

void ReplyAccount::noteSurplus (int count) noexcept
{
    if (count <= 0)
        return;

    slips += (std::uint64_t) count;

    // It may be the late reply looked for.
    owedReplies = std::max (0, owedReplies - count);
}

void ReplyAccount::noteReplyMissing() noexcept
{
    ++slips;
    owedReplies = std::min (owedReplies + 1, maxOwedReplies);
    owedUntil = Clock::now() + owedReplyWindow;
}

bool ReplyAccount::isReplyOwed() noexcept
{
    if (owedReplies > 0 && Clock::now() < owedUntil)
        return true;

    owedReplies = 0;
    return false;
}

void ReplyAccount::noteReplyTime (Clock::duration time) noexcept
{
    replyTimes[nextReplyTime++ % replyTimes.size()] = time;
}

std::chrono::milliseconds ReplyAccount::getQuietTime() const noexcept
{
    const auto longest = *std::max_element (replyTimes.begin(), replyTimes.end());
    const auto quiet = std::chrono::ceil<std::chrono::milliseconds> (longest + longest / 2) + std::chrono::milliseconds (5);
    return std::clamp (quiet, std::chrono::milliseconds (quietFloor), std::chrono::milliseconds (quietCeiling));
}

bool ReplyAccount::slippedSinceLastAsked() noexcept
{
    const auto now = slips.load();
    const bool slipped = now != slipsWhenLastAsked;
    slipsWhenLastAsked = now;
    return slipped;
}

void ReplyAccount::settleSlips (std::uint64_t upTo) noexcept
{
    slipsWhenLastAsked = std::max (slipsWhenLastAsked, upTo);
}

void ReplyAccount::forgetLine() noexcept
{
    replyTimes.fill ({});
    nextReplyTime = 0;
    owedReplies = 0;
}
