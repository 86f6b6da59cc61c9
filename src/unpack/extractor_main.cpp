// Program entry of the self-extractor.
int main()
{
    return 0;
}
