/*
 * Passes the command line and corvane's form definition to Form1Main.
 */
#include "CorvaneForm.h"

int main(int argc, char** argv) { return Form1Main(argc, argv, kCorvaneForm); }
