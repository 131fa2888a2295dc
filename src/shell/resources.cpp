/*
 * Registers the icon and dark-style resource collections built into the program.
 */
#include "shell/appstyle.h"

#include <QtGlobal>

void InitTamselResources() {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(darkstyle);
}
