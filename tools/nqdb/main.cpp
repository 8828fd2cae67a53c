#include "NqdbCommand.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    // Filters compare and fold text with the user's locale, as the program does.
    std::setlocale(LC_ALL, "");
    return RunNqdb(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
