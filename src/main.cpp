// Koch snowflake: one window showing a five-level Koch snowflake.

#include "Unit1.h"
#include "platform/fpu.h"

int main()
{
    MaskFloatingPointExceptions();
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
