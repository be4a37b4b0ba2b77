Old continuous, first value with decimals
L
0.25
1
2
0.5
*
3
4
1
5
*
