// How the queues get their threads and reach the main thread. Start-up sets the hooks before any queue is used.
#pragma once

#include <chrono>

#include "gui/runtime/dispatch_queue.h"

// Runs the job on the main thread and returns when it has run.
using MainThreadRunner = void (*)(dispatch_job* job);

// Starts a thread that calls entry(argument) and returns a record of it; throws when it cannot.
using WorkerEntry = void (*)(void* argument);
using ThreadCreator = void* (*)(WorkerEntry entry, void* argument);

// Joins the thread and frees its record; aborts when that is the calling thread.
using ThreadDeleter = void (*)(void* thread);

void set_dispatch_main_thread_callback(MainThreadRunner runner);
void set_dispatch_thread_callbacks(ThreadCreator create, ThreadDeleter destroy);

// A debugging aid: stops the process-wide queues, and names the remaining ones if workers outlive `patience`.
void dispatch_exit_report(std::chrono::milliseconds patience = std::chrono::seconds(10));
