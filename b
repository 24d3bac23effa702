#Veldarine Background Model v1.0
#
#Order = 1
#Organism = unknown
#Sequences = /tmp/veldarine-fuzz-nGwMFx/in.fa
#Path = 
#

#snf
1	0	0	0	

#oligo frequency
0.294118
0.235294
0.235294
0.235294

#transition matrix
0.25	0.25	0.25	0.25	
0.25	0.25	0.25	0.25	
0.25	0.25	0.25	0.25	
0.25	0.25	0.25	0.25	

