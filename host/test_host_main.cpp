// The program with scripted dialogs and links, for end-to-end tests only.
#include "shell/app.h"
#include "shell/scripted_services.h"

int main(int argc, char** argv) {
    return quorrel::runApplication(argc, argv, quorrel::makeScriptedServices);
}
