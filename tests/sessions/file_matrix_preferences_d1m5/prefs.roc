Preference words
VEN
"Film" "Screen"
D1M5 dnm5
50
10 15 10 10 5
50
5 5 10 15 15
50
20 10 10 5 5
50
3 7 10 15 15
Area
