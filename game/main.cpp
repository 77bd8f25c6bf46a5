// Entry point of the game; the application shell replaces this.
int main(int argc, char** argv)
{
    return 0;
}
