#include "gui/settings/lifecycle.h"

#include "gui/settings/defaults.h"
#include "gui/settings/startup_steps.h"
#include "gui/settings/store/master_password.h"
#include "gui/settings/store/settings_folder.h"
#include "gui/settings/store/settings_store.h"

void register_setting_defaults() {
    ensure_settings_folder();
    remove_left_over_temporary_files();
    store_missing_defaults();
    // Whatever is wrong with these files is dealt with now, not in the middle of a login.
    for (SettingsStore* store : {&providers_store(), &accounts_store()}) {
        const auto lock = store->lock();
        store->load_store();
    }
    get_master_password();
    run_startup_steps();
}

void settings_release_all() {
    providers_store().unload();
    accounts_store().unload();
    program_settings_store().unload();
    forget_master_password();
}

void erase_settings() {
    program_settings_store().mark_erased();
    providers_store().mark_erased();
    accounts_store().mark_erased();
    delete_settings_files();
}
