/*
 * Starts the application with the native services and returns its exit code.
 */
#include "shell/app.h"
#include "shell/native_services.h"

int main(int argc, char** argv) {
    return quorrel::runApplication(argc, argv, quorrel::makeNativeServices);
}
