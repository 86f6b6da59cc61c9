// Program entry of the folder remover.
int main()
{
    return 0;
}
