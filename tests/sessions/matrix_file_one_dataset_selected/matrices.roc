Matrix file
VEN
"Film" "Screen"
DNM05 D1M04
20
4 4 4 4 4
20
2 2 4 4 8
30
10 10 5 5
30
3 7 10 10
