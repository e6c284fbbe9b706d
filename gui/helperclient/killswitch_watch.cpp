#include "gui/helperclient/killswitch_watch.h"

KillSwitchAnswerUse use_of_kill_switch_answer(bool wanted, HaltmereState answer) {
    if (answer == HaltmereState::unknown) return KillSwitchAnswerUse::keep_last_answer;
    if (answer == HaltmereState::inactive && wanted) return KillSwitchAnswerUse::arm_again;
    return KillSwitchAnswerUse::take_answer;
}

bool kill_switch_is_watched(bool wanted, HaltmereState known) {
    return wanted || known == HaltmereState::active;
}
