// The changes that are made once to each user's settings, and the upkeep of the accounts at every start.
#pragma once

void run_startup_steps();
