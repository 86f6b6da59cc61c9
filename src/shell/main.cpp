// Program entry of the terminal program. The start-up sequence lives in the shell library.
int main()
{
    return 0;
}
