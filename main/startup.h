// Creating and destroying the program's windows.
#pragma once

// Creates the nine windows in their fixed order; each creation handler runs
// inside its window's creation.
void CreateAllForms();
// Stops every timer, then destroys the windows in reverse order.
void DestroyAllForms();
