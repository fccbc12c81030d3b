#include "app/start_up.hpp"

int main() { tallisk::start_up(); }
