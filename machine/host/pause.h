// A short pause of the program's thread, for a program that polls the clock
// in a loop. Natively the thread sleeps; in the browser build the program
// yields to the page for that long, so the page keeps running meanwhile.
#pragma once

namespace machine {

void pauseProgram(int milliseconds);

}  // namespace machine
