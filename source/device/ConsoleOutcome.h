#pragma once

/** How a console operation ended, as the console link saw it: carried from the link through the
    jobs and the waits to the one message that tells the user, so that the message names what
    happened. */
enum class ConsoleOutcome
{
    whole,           // every step was answered by its own reply
    repliesAstray,   // the console answered, but replies kept going astray: the operation was given up
    consoleSilent,   // the console is plugged in but did not answer
    consoleGone,     // the console went away
    cancelled        // the operation was stopped by whoever started it (the user, a shut-down)
};
