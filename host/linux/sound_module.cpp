// The module brivel_sound: its one entry makes the Qt Multimedia player (see module_sound_player.h).
#include "host/linux/module_sound_player.h"
#include "host/linux/qt_sound_player.h"

extern "C" Q_DECL_EXPORT brivel::NotificationSoundPlayer* brivel_sound_module_create() { return new brivel::QtSoundPlayer(); }
