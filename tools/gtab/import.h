// zire-gtab --import: adds a depot's own calibration tables from a CSV file to an existing database.
#pragma once

// Runs the import with the whole command line; returns the exit code.
int run_import(int argc, char **argv);
