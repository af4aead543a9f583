#pragma once

/** The commands that save the console's settings into a console settings file and send such a
    file back to the console. Both run on the message thread: they pause the console poll, ask for
    the file through SettingsChoosers, queue the transfer job, wait for it and resume the poll, also
    when the user cancelled. A console that does not answer within the wait or goes away before the
    transfer is through (even if it is back), and a file that is not a console settings file, are
    reported to the user (through ShowDialogs), once. */

/** Asks for a target file (starting at the last save folder, "Untitled.hvxsettings") and writes
    the console's settings block into it. */
void saveSettingsDialog();

/** Asks for a console settings file (starting in the last load folder) and sends its block to the
    console. A file that is not one is refused with a message saying why; nothing is sent. */
void loadSettingsDialog();
