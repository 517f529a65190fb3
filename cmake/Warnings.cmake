# Every target of the project compiles -Wall -Wextra clean.
add_compile_options(-Wall -Wextra)
