// When the GUI asks again whether the kill switch is on, and what it does with the answer.
#pragma once

#include <chrono>

#include "gui/helperclient/helper_results.h"

// A kill switch that ends by itself, or whose protection a returning default route breaks, says nothing: it is
// asked about this often while it is to protect.
inline constexpr std::chrono::seconds kKillSwitchWatchInterval{10};

enum class KillSwitchAnswerUse {
    keep_last_answer,  // no answer came
    take_answer,
    arm_again,  // it is wanted and was found dead: the network is to be closed again
};

// `wanted`: the program armed it, or found it on, and has not decided to stop it since.
KillSwitchAnswerUse use_of_kill_switch_answer(bool wanted, HaltmereState answer);

// While it is to protect, or said to.
bool kill_switch_is_watched(bool wanted, HaltmereState known);
