#pragma once
// The window's Play button and the strip's Space keys: they play the range the Begin and End boxes
// give (Begin only: to the file's end; neither: from the strip's cursor) on the play job's worker,
// move the strip's cursor with the sound, and stop it. A play may run beside a cut or a split,
// which read the file too and change nothing the play reads; a load lets the frames go, so it
// stops a play first, and no play starts while one runs.

#include <atomic>
#include <cstdint>

#include "cutting/play_job.h"
#include "platform/thread.h"
#include "ui/app_record.h"

// Posted to the dialog when a play ends.
constexpr uint32_t WM_PLAYDONE = kMessageUser + 6;
// The dialog's timer that moves the strip's cursor while a play runs.
constexpr uint32_t kPlayTimer = 1;
constexpr uint32_t kPlayTimerMs = 40;
constexpr const char* kPlayLockName = "TrimmoxPlay";

// The play job's routine, set by the program that links the decoder and the audio output; null
// in one that does not (the command line), which then plays nothing.
extern ThreadRoutine playRoutine;
extern std::atomic<uint32_t> playControl;
// The running play's parameter block: apart from the record, whose plain copies it would forbid.
extern PlayJobBlock playBlock;

// The Play button, Space on the strip (Range), Shift+Space (AroundCut), Ctrl+Space (Ends): starts
// that play, or stops the one that runs whatever it plays. A range that cannot be read, or that
// gives nothing to play, is told in a box.
void PlayCommand(AppRecord& app, PlayChoice choice);
// The play timer: the strip's cursor at the frame being heard.
void PlayTimer(AppRecord& app);
// WM_PLAYDONE: the worker is joined, and why it ended is told unless it played all or was stopped.
void PlayDone(AppRecord& app);
// Before a load and when the window closes: a running play is stopped and waited for, and joined.
void StopPlaying(AppRecord& app);
