// Creating and destroying the program's windows.
#pragma once

// Settings that must be made before the application object exists: no
// OpenGL anywhere, for nothing the program shows draws with it.
void PrepareApplication();

// Sets up the application before any window exists: pictures, look, title, icon.
void InitApplication();

// Creates the nine windows in their fixed order; each creation handler runs
// inside its window's creation.
void CreateAllForms();
// Stops every timer, then destroys the windows in reverse order.
void DestroyAllForms();
