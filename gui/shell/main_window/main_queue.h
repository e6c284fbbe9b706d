// Carries the jobs of the "main thread" queue into the main window's procedure.
//
// Any program on the desktop can send that window a message, so the message holds only a token and never a pointer.
#pragma once

#include "common/win32.h"
#include "gui/runtime/dispatch_queue.h"

// For the queue's worker: returns when the job has run, or has been dropped because the queue is closed.
void run_on_main_thread(dispatch_job* job);

// Jobs are held until the queue is opened, and dropped after it has been closed.
void open_main_queue();
void close_main_queue();

UINT main_queue_message();
void run_main_queue_job(WPARAM token);
