#pragma once

void SpiEepromRows(const char* SimLibrary);
