// The one answer that a client of protocol version 1 gets, from which it learns that it is out of date.
#pragma once

#include "helper/service/pipe/pipe_session.h"

namespace helper {

// `received` is what has arrived of its first message.
void answer_legacy_client(PipeSession& session, ipc::ByteView received);

}  // namespace helper
