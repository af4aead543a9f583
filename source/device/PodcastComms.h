#pragma once

#include "device/ConsoleOutcome.h"
#include "device/PollingTarget.h"
#include "device/ShowData.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

class ConsoleSession;
struct PodcastRecord;

/** Creates the DeviceManager before the DeletedAtShutdown base of PodcastComms registers itself.
    The framework deletes singletons in the reverse order of their creation, so the manager (and
    its device object) then outlives PodcastComms, and a job still running while the job pool
    shuts down never reaches a deleted device. */
struct DeviceManagerBeforePodcastComms
{
    DeviceManagerBeforePodcastComms();
};

/** The process-wide console service: the console model, the one job thread on which every console
    job runs in the order queued, and the notifications that tell the pages on the message thread
    what changed. */
class PodcastComms : private DeviceManagerBeforePodcastComms,
                     public juce::DeletedAtShutdown,
                     public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        /** Pads, banks or the connection changed. */
        virtual void deviceDataChanged (bool /*connected*/) {}
        /** The free sound memory was read again. */
        virtual void deviceMemoryChanged (bool /*connected*/) {}
        /** One file was sent to a pad. */
        virtual void padSoundTransferred (const juce::File& /*file*/, int /*padIndex*/) {}

        virtual ~Listener() = default;
    };

    PodcastComms();
    ~PodcastComms() override;

    JUCE_DECLARE_SINGLETON (PodcastComms, true)

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The live model; see ShowData for how to read it safely. */
    ShowData& getShowData() noexcept { return showData; }

    /** Registers what runs the poll (message thread). Pass nullptr before that object goes away:
        this waits for a pause or resume job that is calling it. */
    void setMainComponent (PollingTarget* target);

    /** Whether the poll timer is running. */
    bool isPolling() const;

    /** Queues a job that starts or stops the poll, after everything queued before it. */
    void setPolling (bool on);

    /** Any thread: the listeners' deviceDataChanged follows on the message thread, through the
        same asynchronous update that the jobs trigger. */
    void notifyDataChanged() { notify (notifyData); }

    /** The next poll job re-reads everything instead of asking the console for changes. */
    void requestRefresh() noexcept { refreshRequested.store (true); }

    /** Queues a job on the job thread, after everything queued before it. */
    void addJob (std::function<void()> job);

    /** Queues a job that talks to the console, tied to the connection current now: it never
        reaches the console through a later one. When that connection has been replaced (the
        console was unplugged and plugged in again, or another took its place) by the time the
        job's turn comes, the job is dropped; without any connection it runs, and its exchanges
        fail at once. */
    void addConsoleJob (std::function<void()> job);

    /** Waits until the job queued last before this call has finished, however long the queue, as
        long as the console keeps answering, and tells how the jobs ended: whole, or the outcome of
        an operation given up meanwhile (a command exchange unanswered on every attempt, replies
        astray run after run), or consoleSilent once for a reply wait (and a margin) no job
        finished and no reply came. Short of whole, the jobs still queued are dropped and the
        running one is asked to stop (see cancelPendingJobs), so that none of them reaches the
        console after the caller has given up.

        whileWaiting, when given, is called every few milliseconds (without the queue lock) with the
        fraction of the awaited jobs done so far; when it returns false the wait ends there as
        cancelled, and the jobs are cancelled all the same. */
    ConsoleOutcome waitForPendingJobs (const std::function<bool (double)>& whileWaiting = {});

    /** Waits at most milliseconds for the job queued last before this call; true when it has
        finished. Nothing is cancelled. */
    bool waitForPendingJobsFor (int milliseconds);

    /** Drops every job queued so far that has not started (each then counts as finished without
        running) and asks the running one to stop, so its console waits end at once and it queues
        nothing more. Jobs queued afterwards run as usual. */
    void cancelPendingJobs();

    /** Waits until no job is queued or running, including jobs that those jobs queue. Returns
        false when shouldCancel (polled every few milliseconds) said to stop waiting first. */
    bool waitUntilIdle (const std::function<bool()>& shouldCancel = {});

    //==============================================================================
    // Posters: callable from any thread; they only queue.

    /** Queues a poll unless one is queued or running already. */
    void pollDevice();
    void queueNotifyAll();
    /** The full re-read followed by a data notification; read again while a reply went astray, as
        what an operation takes from the model must be (see queueReadCheck). */
    void resyncAll();
    /** Reads every pad (colour, style, name, size, sound key, normalise) and every bank name. */
    void requestAllPadData();

    void requestFreeMemory (bool notify);
    void requestPadSize (int pad);
    void requestPadColour (int pad);
    void requestPadPlayStyle (int pad);
    void requestPadName (int pad);
    void requestPadNormalise (int pad);
    void requestPadCrc (int pad);
    void requestBankName (int bank);
    /** Only while the console is connected. */
    void requestBankCount();

    void setPadColour (int pad, juce::Colour colour, bool notify);
    void setPadPlayStyle (int pad, int style, bool notify);
    void setPadName (int pad, const juce::String& name);
    void setBankName (int bank, const juce::String& name);
    /** Sends defaultName as the bank's name only when the console's own name, read afresh, is empty
        or another "Bank" name: a name the model lost to a spoiled reply is read back (and the
        listeners told) instead of overwritten. */
    void giveBankDefaultName (int bank, const juce::String& defaultName);
    /** Only when the model holds a sound for the pad. Once the console took it, the model's pad
        is emptied and the free memory read again. whenCutShort, if given, is called on the
        message thread with the outcome when the console went away or did not answer before the
        pad was cleared. */
    void clearPad (int pad, bool notify, std::function<void (ConsoleOutcome)> whenCutShort = nullptr);
    void clearBank (int bank);
    void syncDeviceTime();
    void cancelDeviceTransfer();

    /** Message thread: on connection queues the full read of banks, pads and free memory (read
        again while a reply went astray, as a show save takes the model from it) followed by a
        notification of all listeners; on disconnection notifies them at once. */
    void onConnectionChanged (bool connected);

    /** Message thread: queues the clearing of every bank and empties the model at once. */
    void clearAllBanks();

    /** Queues the job that reads the console's settings block into a console settings file
        (written whole or not at all). whenWritten, if given, is called on the job thread once the
        file has been written. */
    void saveDeviceSettings (const juce::File& file, std::function<void()> whenWritten = nullptr);

    /** Queues the job that sends the block of a console settings file to the console: the 1024
        bytes after its header. A file with another header or a shorter block sends nothing. */
    void loadDeviceSettings (const juce::File& file);

    /** Message thread: exports a recording into per-track WAV files, asking the user where. */
    void downloadPodcast (const PodcastRecord& recording);

    //==============================================================================
    // Pad sound transfers (message thread), behind the progress window. They are defined with the
    // transfer threads, in files/PodcastCommsTransfers.cpp (see files/PadTransfers.h).

    /** Sends the files to consecutive pads of startPad's bank, at most up to pad maxPads - 1 of
        it; what stopped the list: cancelled (the user), consoleGone or consoleSilent (told
        already), whole when nothing did. With a session, the files go only to the console of that
        connection (an operation that began before passes its own); without one, to the console
        connected now. */
    ConsoleOutcome transferFilesToPads (const juce::StringArray& files, int startPad, int maxPads,
                                        const ConsoleSession* session = nullptr);

    /** Copies the pad's sound into target, which must exist; false only when the user cancelled. */
    bool downloadPadSound (const juce::File& target, int pad);

    /** Lets the user choose audio files and sends them to pad and the pads after it. */
    void choosePadAudioFiles (int pad);

    /** Lets the user choose a WAV file and copies the pad's sound into it. */
    void savePadSoundAs (int pad);

private:
    /** What the next notification tells the listeners; a job stores its value, replacing one that
        was not yet delivered. */
    enum Notification
    {
        notifyNothing = 0,
        notifyData = 1,
        notifyMemory = 2,
        notifyAll = 3
    };

    void handleAsyncUpdate() override;

    void notify (Notification value);
    void jobFinished();

    void runPoll();

    // The reads of the model: each runs as a job of its own, or in a row when a check finds the
    // reads of a sequence in doubt.
    void readFreeMemory (bool notifyMemoryChange);
    void readPadSize (int pad);
    void readPadColour (int pad);
    void readPadPlayStyle (int pad);
    void readPadName (int pad);
    void readPadNormalise (int pad);
    void readPadCrc (int pad);
    void readBankName (int bank);
    void readBankCount();
    void readAllPadData();

    /** Queues a job that notes the console link's slips, for queueReadCheck. */
    std::shared_ptr<std::uint64_t> queueSlipMark();

    enum class ReadsFor
    {
        pages,       // reads that never end clean are left to the next poll, which reads again
        operation    // what an operation takes from the model must be whole when it ends
    };

    /** Queues a job that waits for the line to fall quiet, since a reply astray may show only then,
        and reads again (readAgain) until the reads end clean when a reply went astray since the
        mark. For an operation a sequence that never ends clean is given up as replies astray, so
        that the wait for it tells the user. */
    void queueReadCheck (std::shared_ptr<std::uint64_t> mark, ReadsFor readsFor, std::function<void()> readAgain);

    juce::ListenerList<Listener> listeners;

    // The lock that a pause or resume job holds while it calls the main component, so that
    // setMainComponent (nullptr) cannot return while the component is still being called.
    juce::CriticalSection mainComponentLock;
    PollingTarget* mainComponent = nullptr;

    ShowData showData;

    std::atomic<int> pendingNotification { notifyNothing };
    std::atomic<bool> refreshRequested { false };
    // The ticket of the poll that is queued and has not yet run to its end, 0 for none: the timer
    // queues no other meanwhile, so a slow or muted console does not pile up a poll per tick. A
    // poll clears only its own ticket: one that was running when the queue was cancelled, and that
    // ends after the timer queued the next, does not let a third one in.
    std::atomic<juce::uint64> queuedPoll { 0 };
    std::atomic<juce::uint64> pollTickets { 0 };

    // Jobs are counted as they are queued and as they finish; the pool runs them in order on one
    // thread, so "finished >= n" means the first n queued jobs are done.
    std::mutex queueLock;
    std::condition_variable jobDone;
    juce::uint64 jobsQueued = 0;
    juce::uint64 jobsFinished = 0;
    // Jobs numbered up to this (counting from 1 as they were queued) were cancelled.
    std::atomic<juce::uint64> jobsCancelled { 0 };
    std::multiset<juce::uint64> waitTargets;   // of the waitForPendingJobs calls in progress

    // Declared last so that it is destroyed first, while everything its jobs use still exists.
    juce::ThreadPool jobPool { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PodcastComms)
};
